#pragma once

#include "platform/event_pump.h"

#include <memory>

class Clock;
class Form1;
class Form2;
class Form3;
class Notifier;
class Reconnector;
class SerialPort;

// The program's three windows on one port, wired as the program runs them:
// the main window's arrange button fills Form2, its menu command opens Form3;
// a lost line is opened again when its device comes back.
class Program
{
public:
    Program(SerialPort &port, Notifier &notifier, Clock &clock, EventPump pump);
    ~Program();

    // Shows the main window and opens the port.
    void start();

    Form1 &form1() { return *m_form1; }
    Form2 &form2() { return *m_form2; }
    Form3 &form3() { return *m_form3; }

    Reconnector &reconnector() { return *m_reconnector; }

private:
    // First: it hears of a loss before the main window shows its message.
    std::unique_ptr<Reconnector> m_reconnector;
    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form3> m_form3;
};
