// A thread that runs only on cores nobody else wants.
#pragma once

namespace tallywise {

// From now on the calling thread runs only when no other thread, of this process or any other,
// is ready to run: it never slows the app's own start or the user's other programs. An
// unprivileged thread cannot take its place back, so this serves work that nobody waits for
// yet, and nothing may wait on such a thread. Where the system refuses, the thread runs as
// before.
void runOnlyWhenIdle();

}  // namespace tallywise
