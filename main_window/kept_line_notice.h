#pragma once

#include "platform/line_settings.h"

#include <QString>

#include <optional>
#include <utility>

// When the operator hears that the line kept values of its own: once for
// each choice it keeps something of, not again on every send while nothing
// changes. The options stay as chosen; the notice says what the line runs
// with instead.
class KeptLineNotice
{
public:
    // What was asked of the line and what it runs as now: the notice to
    // give, or nothing. A line that took everything forgets what was told,
    // so the same choice kept again later is told again.
    std::optional<QString> afterWrite(const LineState &asked, const LineState &runs);
    // Another line: what it keeps of the choice is told afresh.
    void portChanged() { m_told.reset(); }

private:
    // The choice and what the line kept of it, when last told.
    std::optional<std::pair<LineState, LineState>> m_told;
};
