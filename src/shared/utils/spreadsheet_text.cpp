#include "shared/utils/spreadsheet_text.h"

namespace {

// Whether the text, past any apostrophes, begins as a formula would.
bool beginsLikeFormula(const QString &text)
{
    for (QChar c : text) {
        if (c == u'\'')
            continue;
        return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'"' || c == u'\t';
    }
    return false;
}

} // namespace

QString spreadsheetSafeText(const QString &text)
{
    return beginsLikeFormula(text) ? QLatin1Char('\'') + text : text;
}

QString spreadsheetPlainText(const QString &text)
{
    return text.startsWith(QLatin1Char('\'')) && beginsLikeFormula(text) ? text.mid(1) : text;
}
