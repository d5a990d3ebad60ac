#include "app/Program.h"

#include "rain/Unit1.h"
#include "settings/Unit2.h"

namespace pluie {

int RunProgram(ui::TApplication& app) {
    try {
        try {
            app.Initialize();
            app.MainFormOnTaskBar = true;
            app.CreateForm(Form1);
            app.CreateForm(Form2);
            app.Run();
        } catch (const ui::BackendFailure&) {
            throw;
        } catch (const ui::Exception& error) {
            app.ShowException(error);
        } catch (...) {
            // Anything that is not one of the library's errors is shown with an empty text.
            app.ShowException(ui::Exception(""));
        }
    } catch (const ui::BackendFailure&) {
        throw;
    } catch (...) {
        // Even the error box failed; the exit code stays 0 all the same.
    }
    return 0;
}

} // namespace pluie
