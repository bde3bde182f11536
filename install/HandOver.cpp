#include "install/HandOver.h"

#include <cerrno>
#include <exception>

#include "app/FileUtil.h"
#include "app/Paths.h"
#include "app/RunLog.h"
#include "app/Text.h"
#include "install/InstallLayout.h"
#include "platform/Os.h"

namespace kv::install {

namespace {

constexpr std::size_t kMaxFailureText = 254;

void LogSuccess(const std::string& targetPath) {
  std::string digest;
  app::GetFileMd5(targetPath, digest);  // a failed digest is logged empty
  app::WriteLog("Finish download,current file md5=" + digest);
  app::WriteLog("Update success.Current Version:" + app::GetFileVersionText(targetPath));
  app::WriteLog("=====================");
}

void LogFailure(int error) {
  app::WriteLog("Update failure.Error Code:" + std::to_string(static_cast<long>(error)));
  app::WriteLog("=====================");
}

}  // namespace

void RunUpdateHandOver(const std::string& targetPath) {
  try {
    // Only the installed copy is ever replaced and started: any other path is
    // refused as a failed copy would be, before anything is written.
    const std::string installed = InstalledCopyAt(targetPath, app::GetProgramFolder());
    if (installed.empty()) {
      LogFailure(EACCES);
      return;
    }
    const int error = platform::ReplaceFileAtomically(platform::ExecutablePath(), installed);
    if (error == 0) {
      LogSuccess(installed);
      platform::StartProcess(installed, "");
      platform::ExitProcess(0);
    }
    LogFailure(error);
  } catch (const std::exception& failure) {
    app::WriteLog("Try Commond -d Exception");
    app::WriteLog(app::CutToUtf16Units(failure.what(), kMaxFailureText));
  }
}

}  // namespace kv::install
