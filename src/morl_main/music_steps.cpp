// The saver window's music: the embedded MIDI file goes to "tmp.mid" in the temporary
// directory at every show, the player opens it from there, and the file is deleted at once.
#include <cstdio>
#include <string>

#include "midi/midi_data.h"
#include "morl_main/form1.h"
#include "smgrafd/temp_dir.h"

namespace morl {

namespace {

// The runtime's error for a failed file operation.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

std::string MusicFilePath() { return GetTempDir() + "tmp.mid"; }

}  // namespace

void TForm1::WriteMusicFile() {
    const std::string path = MusicFilePath();
    std::FILE* file = CreateTempFile(path);
    if (!file) {
        // No music this run; the stored setting stays as it is.
        SoundOn = false;
        return;
    }
    const bool written = std::fwrite(MidiData.data(), 1, MidiData.size(), file) == MidiData.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // A full disk or a file-size limit: a piece cut short is no music. The run goes on
        // silent, and the part that was written goes.
        DeleteTempFile(path);
        SoundOn = false;
    }
}

void TForm1::OpenMusic() {
    const std::string path = MusicFilePath();
    std::FILE* file = OpenTempFile(path, "r+b");
    if (!file) return;  // not there: nothing is opened and nothing deleted
    if (std::fclose(file) != 0) throw EInOutError("I/O error closing " + path);
    if (SoundOn) {
        muziek->FileName = MusicFilePath();
        muziek->Open();
    }
    DeleteMusicFile(MusicFilePath());
}

void TForm1::KeepMusicPlaying() {
    if (!SoundOn) return;
    if (muziek->Mode() == TMPModes::mpPlaying) return;
    if (muziek->Error() == 0) muziek->Play();
    muziek->SetNotify(true);
}

void TForm1::muziekNotify(TObject*) {
    if (!SoundOn) return;
    if (muziek->NotifyValue() != TMPNotifyValues::nvSuccessful) return;
    muziek->Play();
    muziek->SetNotify(true);
}

void TForm1::StopMusic() {
    if (!SoundOn) return;
    // A player that never opened (the file or the device failed at this show) has nothing
    // to stop; the rest of the hide must still run.
    if (!muziek->IsOpen()) return;
    muziek->SetNotify(false);
    muziek->Stop();
    if (!pending_delete_.empty()) {
        // The device still holds the file after stopping: let it go so the file can be
        // deleted and written afresh at the next show. The next show opens it again.
        muziek->Close();
        RetryMusicFileDelete();
    }
}

void TForm1::DeleteMusicFile(const std::string& path) {
    switch (DeleteTempFile(path)) {
        case DeleteResult::Deleted: return;
        case DeleteResult::InUse:
            if (muziek->IsOpen()) {
                pending_delete_ = path;
                return;
            }
            [[fallthrough]];
        case DeleteResult::Failed: throw EInOutError("I/O error deleting " + path);
    }
}

void TForm1::RetryMusicFileDelete() {
    if (pending_delete_.empty()) return;
    if (DeleteTempFile(pending_delete_) != DeleteResult::InUse) pending_delete_.clear();
}

}  // namespace morl
