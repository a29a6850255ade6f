/*
 * Compares what was asked of the line with what it runs as, and returns a notice only when that
 * pair differs from the one last told.
 */
#include "main_window/kept_line_notice.h"

#include "failure_text/failure_text.h"

std::optional<QString> KeptLineNotice::afterWrite(const LineState &asked, const LineState &runs)
{
    if (asked == runs) {
        m_told.reset();
        return std::nullopt;
    }
    const std::pair<LineState, LineState> kept{asked, runs};
    if (m_told == kept)
        return std::nullopt;
    m_told = kept;
    return keptLineText(asked, runs);
}
