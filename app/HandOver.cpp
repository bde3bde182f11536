#include "app/HandOver.h"

#include <cerrno>
#include <exception>

#include "app/FileUtil.h"
#include "app/Paths.h"
#include "app/RunLog.h"
#include "app/Text.h"
#include "install/InstallLayout.h"
#include "platform/Os.h"

namespace kv::app {

namespace {

constexpr std::size_t kMaxFailureText = 254;

void LogSuccess(const std::string& targetPath) {
  std::string digest;
  GetFileMd5(targetPath, digest);  // a failed digest is logged empty
  WriteLog("Finish download,current file md5=" + digest);
  WriteLog("Update success.Current Version:" + GetFileVersionText(targetPath));
  WriteLog("=====================");
}

void LogFailure(int error) {
  WriteLog("Update failure.Error Code:" + std::to_string(static_cast<long>(error)));
  WriteLog("=====================");
}

}  // namespace

void RunUpdateHandOver(const std::string& targetPath) {
  try {
    // Only the installed copy is ever replaced and started: any other path is
    // refused as a failed copy would be, before anything is written.
    const std::string installed = install::InstalledCopyAt(targetPath, GetProgramFolder());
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
    WriteLog("Try Commond -d Exception");
    WriteLog(CutToUtf16Units(failure.what(), kMaxFailureText));
  }
}

}  // namespace kv::app
