#pragma once

namespace quillvane {

// The whole program: window, engine, plug-ins and event loop. Returns the exit code:
// 0 after a normal close, 1 when the window, the engine or its view cannot be made.
int RunProgram(int argc, char** argv);

}  // namespace quillvane
