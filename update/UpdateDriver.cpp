/*
 * Drives one self-update attempt from start to finish. It trims the run log, builds the update
 * module from resource strings and asks the server for a newer version. Only when the server names
 * one and no stop has been requested does it download and hand over.
 */
#include "update/UpdateDriver.h"

#include <filesystem>

#include "app/FileUtil.h"
#include "app/RunLog.h"
#include "platform/Os.h"
#include "res/Resources.h"
#include "res/StringIds.h"

namespace kv::update {

namespace {

void TrimRunLog() {
  const std::filesystem::path log = app::GetRunLogPath();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(log, error);
  // A log that is missing or unreadable sets error and is left alone; only a log larger than the
  // limit is deleted.
  if (!error && size > kRunLogLimit) {
    std::filesystem::remove(log, error);
  }
}

}  // namespace

void RunUpdateCheck() {
  RunUpdateCheck(&CUpdateModule::StartUpdater);
}

void RunUpdateCheck(const CUpdateModule::Launcher& launcher, const UpdateObserver& observer) {
  TrimRunLog();
  const std::string subFolder =
      res::LoadString(res::IDS_PUBLISHER_FOLDER_SEP) + res::LoadString(res::IDS_GAME_CODE) + '/';
  CUpdateModule update(res::LoadString(res::IDS_UPDATE_TEMP_NAME), subFolder, launcher);
  update.SetObserver(observer);

  const std::string baseUrl = res::LoadString(res::IDS_UPDATE_BASE_URL);
  const std::string queryHead = res::LoadString(res::IDS_VERSION_QUERY);
  const std::string version = app::GetFileVersionText(platform::ExecutablePath().string());
  app::WriteLog(baseUrl + '/' + queryHead + version);

  // Stop is checked between the two requests, so an abandoned attempt downloads nothing.
  if (update.CheckVersion(baseUrl, queryHead, version) && !observer.StopRequested()) {
    update.DownloadAndRun(update.DownloadUrl());
  }
}

}  // namespace kv::update
