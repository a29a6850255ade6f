#include "app/program.h"

#include "arrange/arrange_hex.h"
#include "arrange/form2.h"
#include "file_dialog/form3.h"
#include "main_window/form1.h"
#include "platform/reconnector.h"
#include "platform/serial_port.h"

Program::Program(SerialPort &port, Notifier &notifier, Clock &clock, EventPump pump)
    : m_reconnector(std::make_unique<Reconnector>(port)), m_form1(std::make_unique<Form1>(port, notifier)),
      m_form2(std::make_unique<Form2>()),
      m_form3(std::make_unique<Form3>(*m_form1, clock, std::move(pump)))
{
    QObject::connect(m_form1.get(), &Form1::arrangeClicked, m_form1.get(),
                     [this] { m_form2->showArranged(ArrangeHex(m_form1->textAreaText())); });
    QObject::connect(m_form1.get(), &Form1::pc21outClicked, m_form1.get(),
                     [this] { m_form3->openDialog(); });

    // No reopening after "終了"; none while an upload runs (the file command
    // is off then), so that an upload stopped by the loss stays stopped.
    m_reconnector->setEnding([this] { return m_form1->isEnding(); });
    m_reconnector->setHeld([this] { return !m_form1->fileCommandEnabled(); });
    QObject::connect(m_reconnector.get(), &Reconnector::reopened, m_form1.get(), &Form1::lineReturned);
    QObject::connect(m_reconnector.get(), &Reconnector::refused, m_form1.get(), &Form1::lineRefused);
}

Program::~Program() = default;

void Program::start()
{
    m_form1->show();
    m_form1->Load();
    if (m_form1->MSComm1().portOpen())
        m_reconnector->remember();
}
