#include "saver/SaverDialog.h"

#include "saver/SaverRain.h"
#include "settings/Unit2.h"

namespace saver {

int RunSettingsDialog(ui::TApplication& app, const std::function<void(ui::TForm&)>& created) {
    return app.RunShowingErrors([&app, &created] {
        app.Initialize();
        // The dialog hands the speed and the grid it applies to the rain window. One is there
        // to take them, never shown and with its timer off, so that nothing is drawn.
        TSaverRain* rain = app.NewForm<TSaverRain>();
        rain->Timer1.SetEnabled(false);
        Form1 = rain;
        app.CreateForm(Form2);
        if (created) {
            created(*Form2);
        }
        app.Run();
    });
}

} // namespace saver
