// The application frame's own objects and operations beyond the process globals of globals.h:
// the scene manager, start-up, release, the frame function and the window procedure, the body of
// WinMain, the main loop, the two device steps of start-up, the blit rectangles of a window move,
// and the few seams through which the tests drive the real loop.
#pragma once

#include "app/globals.h"
#include "user32.h"

class CSceneManager;

// The scene manager: RenderFrame runs its per-frame handler in both passes; state 12 is quit.
extern CSceneManager g_sceneManager;

// Sets up the timer period, the window, the graphics device, sound, the record templates, the
// block grid, the scene manager, the per-player records and the shared images. 1 when the game
// can run, 0 when start-up failed (g_errorText may name the failure).
int InitApplication(HINSTANCE hInstance, int nCmdShow);
// Shows any stored failure text, then releases everything start-up made, devices last. Safe to
// call more than once and from inside itself (a message it shows may dispatch WM_DESTROY).
void ReleaseAll();
// Runs one pass of a tick (the kind is g_isUpdatePhase). 1 when it ran or was skipped because the
// scene manager is in its quit state, 0 when clearing the target or copying it to the window
// failed.
int RenderFrame();
// The window procedure of the "Vossbar" class.
LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// What WinMain returns besides the quit message's code (0 for a normal quit and for a second
// instance). A failure must be visible to whoever started the program.
enum {
  APP_EXIT_STARTUP_FAILED = 1,  // InitApplication failed (its message, if any, was shown)
  APP_EXIT_RENDER_FAILED = 2,   // a draw pass failed ("Fail to Rendering" was shown)
};

// Everything WinMain does: single-instance check, start-up, the main loop and the deletion of the
// game-wide singletons. Returns the process's exit code.
int RunApplication(HINSTANCE hInstance, int nCmdShow);

// The 60 Hz loop: drains waiting messages, then runs one tick (an update pass unless paused and a
// draw pass). Returns 1 when it left on WM_QUIT (*msg holds it), 0 when a draw pass failed (after
// "Fail to Rendering" was stored and ReleaseAll ran).
int RunMainLoop(MSG* msg);

// The two device steps of InitApplication. 1 on success, 0 on failure.
int InitDirectDraw(HINSTANCE hInstance, HWND hWnd);
int InitDirect3D(HWND hWnd);

// Deletes the game-wide singletons in WinMain's order (block grid, item set, the eight render
// sets, record templates, graphics device, comparators, debug primitives, sound-effect manager).
void DestroySingletons();

// The blit rectangles after the window's client area moved to (x, y) (the low and high words of
// WM_MOVE's lParam, so a position left of or above the screen arrives as 65536 minus its
// distance) on a screen of screenWidth x screenHeight: dest is the visible part of the client
// area on the screen, src the same part of the 640 x 480 render target. When nothing of the
// window is on the screen both come out empty (left == right, top == bottom at 0).
void ComputeBltRects(int x, int y, int screenWidth, int screenHeight, RECT* dest, RECT* src);

// The window class and title.
extern const char kWindowClassName[];  // "Vossbar"
extern const char kWindowTitle[];      // "Veroraz2006"
// The window style: caption, system menu and minimise box, so the size is fixed.
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Test seam: the sleep of the loop's frame pacing (nullptr: the system's Sleep). Tests record the
// amounts and move their own clock instead of waiting.
typedef void (*LoopSleepFunction)(DWORD milliseconds);
void SetLoopSleepForTesting(LoopSleepFunction sleep);
// Whether ReleaseAll has run to its end since the last start-up.
bool IsReleased();
