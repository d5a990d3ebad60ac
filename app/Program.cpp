/*
 * Runs start-up and main loop inside one guarded call, whose result becomes the program's exit
 * code.
 */
#include "app/Program.h"

#include "rain/Unit1.h"
#include "settings/Unit2.h"

namespace pluie {

int RunProgram(ui::TApplication& app) {
    return app.RunShowingErrors([&app] {
        app.Initialize();
        app.MainFormOnTaskBar = true;
        app.CreateForm(Form1);
        app.CreateForm(Form2);
        app.Run();
    });
}

} // namespace pluie
