#pragma once

namespace morl {

class TForm;

// Several savers of one user can start at once (a daemon runs one per monitor, and the
// dialog's Test may run beside them), and each writes, opens and deletes the same music file
// as its window shows. Without turns one deletes or rewrites the file while another is still
// reading it. This makes the saver window's show wait for its turn: it runs while the process
// holds a lock on a file beside the music file, for a few seconds at most, so a saver that
// hangs in its show never stops the others for good.
void TakeTurnsAtTheMusicFile(TForm& saver);

}  // namespace morl
