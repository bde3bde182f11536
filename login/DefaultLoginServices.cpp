/*
 * Builds the launcher's LoginServices by wiring each entry to the real update check, first-start
 * setup, skinned message box and process exit.
 */
#include "install/Setup.h"
#include "login/LoginServices.h"
#include "platform/Os.h"
#include "ui/CustomMessageBox.h"
#include "update/UpdateDriver.h"

namespace kv::login {

LoginServices DefaultLoginServices(platform::Gui& gui) {
  LoginServices services;
  services.runUpdateCheck = [](const update::UpdateObserver& observer) {
    update::RunUpdateCheck(&update::CUpdateModule::StartUpdater, observer);
  };
  services.runFirstStartSetup = [] { install::RunFirstStartSetup(); };
  // The lambda holds `gui` by reference, so that Gui must outlive the returned services and every
  // copy of them.
  services.askQuestion = [&gui](platform::Window* owner, const std::string& title,
                                const std::string& text) {
    ui::CCustomMessageBox box(gui, owner);
    box.SetTexts(title, text);
    return box.DoModal();
  };
  services.exitProcess = [](int code) { platform::ExitProcess(code); };
  return services;
}

}  // namespace kv::login
