#pragma once

namespace morl {

// The lock files of the program, all in the user's private folder (PrivateLockPath): one
// place that names them, so no two units ever take the same file for different ends.
namespace lock_files {

// Held by the running saver, dialog or preview: only one of them runs at a time.
constexpr const char* SingleInstance = "morl.lock";
// Held by the process that plays the music: one piece per session, however many savers run.
constexpr const char* Music = "music.lock";
// Taken in turn by the processes that write, open and delete the music file.
constexpr const char* MusicFileTurns = "tmp.mid.lock";

}  // namespace lock_files
}  // namespace morl
