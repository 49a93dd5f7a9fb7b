#pragma once
// The program's entry: brings the toolkit up, runs the composition root
// and the event loop until the main window closes. It takes no options of
// its own; the arguments go to the toolkit unread.

namespace Vantrel::App::Program {

// Names the application and sets its icon, default font and the toolkit's
// log level (warnings and worse). Call it once the application object is made.
void BuildApp();

int Main(int argc, char** argv);

}  // namespace Vantrel::App::Program
