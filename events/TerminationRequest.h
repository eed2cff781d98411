#pragma once

// SIGINT and SIGTERM as a request to quit, one that is heard whatever the
// program is doing, and however the request comes.
//
// SDL's own handlers only set a flag that its event pump reads, and after
// their first run they are installed again with SA_RESTART. A program
// blocked writing to a console that takes nothing (a full pipe nobody
// reads, a terminal stopped with Ctrl+S) never gets back to its pump, and
// no signal breaks into the write: only SIGKILL would end it. So the viewer
// turns SDL's handlers off and keeps the two signals itself:
//
// - Both are unblocked, whatever mask the parent handed down: blocked, a
//   request would wait for ever.
// - The handler is installed without SA_RESTART, so a blocked write returns.
//   From the request on, the console's writes no longer wait: what the
//   console cannot take is dropped, as for a reader that has gone. A console
//   that cannot be opened anew without waiting (no /proc) gives way to
//   /dev/null. Before a request nothing changes, and a slow reader still
//   gets every line.
// - From the request on, SIGTTOU is ignored: a background job's line to a
//   terminal set `tostop` is written (or fails) instead of stopping the
//   program on its way out.
// - The same request delivered again at once is one request: `timeout`
//   signals its child and then its process group, a terminal's Ctrl+C
//   reaches every process of the group, and a wrapper that passes it on
//   makes two of it.
// - The request becomes an SDL_QUIT event on the 20 ms refresh timer's
//   thread (SDL_PushEvent may not be called from a signal handler), and the
//   event loop ends as for a close. While SDL's queue is full the request
//   waits, and the next tick tries again.
// - A request that comes during start-up waits for the event loop, so that a
//   normal start, and its load, is not cut. A start can wait for ever in a
//   library (an X server that never answers holds SDL_Init, a compositor
//   that never configures the window holds SDL_CreateWindow): if the loop
//   has not started within 10 s of the request (SIGALRM), the program ends,
//   killed by that signal. Once the loop has started, the deadline is off.
// - A second request, or one once the event loop is over (during the second
//   load or the teardown, where nothing would read it), ends the program at
//   once, killed by that signal.
//
// A signal ignored when the program starts (as a shell without job control
// starts background programs with SIGINT) stays ignored. SIGHUP is left alone.
class TerminationRequest {
public:
    TerminationRequest() = delete;

    // Takes over SIGINT and SIGTERM. Called once, before SDL_Init: the
    // threads SDL starts inherit the unblocked mask.
    static void install();
    // True while a request has come that no quit event stands for yet: the
    // caller pushes SDL_QUIT, then calls quitEventQueued once it is queued.
    // Safe on any thread; one thread at a time.
    static bool awaitsQuitEvent();
    static void quitEventQueued();
    // Called as the event loop starts, on the main thread: a request already
    // made is now the loop's to act on, and no longer ends the program at
    // its start-up deadline.
    static void eventLoopStarts();
    // From now on a request ends the program at once, killed by its signal,
    // by the dispositions from before install(). The request already taken,
    // delivered again within the same moment, is still that request: on a
    // busy machine `timeout`'s second delivery can come after the event loop
    // has ended on its first.
    static void makeRequestsFinal();
};
