#ifndef YDCRASHPOINT_H
#define YDCRASHPOINT_H

#include <functional>

// Numbered points between the steps of the commands that change files and the registry.
// A test arms them to end the process abruptly at one point, as kill -9 would, and then
// checks what a restart makes of the files and the registry; or to hold a command at a
// point while it checks what other commands do meanwhile. Nothing in the daemon arms
// them, so in the daemon reached() only counts.
class YDCrashPoint
{
public:
    enum { EXIT_CODE = 86 };

    // From now on, the n-th point reached (in any thread) runs the action, by default
    // _exit(EXIT_CODE); 0 disarms.
    static void arm(int n, std::function<void()> action = exitAbruptly);
    static void reached();

private:
    static void exitAbruptly();
};

#endif
