#ifndef STK_CONSOLE_PROGRESS_H
#define STK_CONSOLE_PROGRESS_H

#include "run/stkRunProgressModel.h"

class stkConsole;

// The progress of a batch run on its console. The run tells the model (on its threads) and the
// program's main thread shows it, a few times a second (Update): the run never waits for the
// console.
//
// While a phase of the run lasts, its line says how far it has come (DescribeLine):
// "Propagations: 1200 of 5000 (24%), 310/s, about 12 s left, tile 3/16", "Writing
// valley_velocity.tif (Velocity): 45%". On a terminal that line is redrawn in place, four times a
// second at most; elsewhere it is written as a plain line every kPlainLineSeconds while the phase
// lasts. When a phase ends, its message is logged as in every run log.
class stkConsoleProgress : public stkRunProgressModel {
  public:
    // The console is borrowed and must outlive this object.
    explicit stkConsoleProgress(stkConsole& console, Clock clock = &SteadySeconds);

    // Writes the lines that are due and draws the progress line. The program's main thread.
    void Update();
    // Ends the phase under way, if the run did not, and erases the progress line. The program's
    // main thread, once the run has ended.
    void Finish();

    // Between two plain progress lines of one phase, when the console is not a terminal.
    static constexpr double kPlainLineSeconds = 5.0;
    // Between two drawings of the progress line on a terminal.
    static constexpr double kRedrawSeconds = 0.25;

  private:
    stkConsole& m_console;
    double m_lastPlainLine;  // the program's main thread
    double m_lastDrawing;    // the program's main thread
};

#endif
