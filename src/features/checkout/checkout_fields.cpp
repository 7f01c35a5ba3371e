/*
 * Builds the fields, labels, lists, buttons and picker rows that checkout sheets are put together
 * from. An AffixField draws its prefix and suffix as child labels over the line edit and reserves
 * room for them through the text margins, so each change of text or size goes through
 * placeAffixes(). Amounts are regrouped by a validator while they are typed, and digitsValue()
 * turns the shown text back into a number. Looks are not set here: widgets get object names and
 * "kind" values that the style rules of the "checkout" scope match. List rows live in the layout
 * handed out by scrollList(), which clearList() empties before a refill.
 */
#include "features/checkout/checkout_fields.h"

#include "core/theme/theme.h"
#include "features/checkout/checkout_style.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "shared/utils/number_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QValidator>

#include <cmath>

AffixField::AffixField(QWidget *parent) : QLineEdit(parent), m_prefix(new QLabel(this)), m_suffix(new QLabel(this))
{
    for (QLabel *affix : {m_prefix, m_suffix}) {
        affix->setObjectName(QStringLiteral("fieldAffix"));
        // Clicks on an affix fall through to the line edit, so tapping the prefix still focuses
        // the field.
        affix->setAttribute(Qt::WA_TransparentForMouseEvents);
        affix->hide();
    }
}

void AffixField::setPrefix(const QString &text)
{
    m_prefix->setText(text);
    // An empty text hides the label, and placeAffixes() then gives its room back to the typed
    // text.
    m_prefix->setVisible(!text.isEmpty());
    placeAffixes();
}

void AffixField::setSuffix(const QString &text)
{
    m_suffix->setText(text);
    m_suffix->setVisible(!text.isEmpty());
    placeAffixes();
}

void AffixField::setDigitsOnly()
{
    // The pattern also matches the empty text, so the field can be cleared completely.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    setInputMethodHints(Qt::ImhDigitsOnly);
}

namespace {

// Takes digits and commas (and, when `decimals` is above 0, a point and up
// to that many digits after it), and gives the text back with the whole
// part regrouped and the cursor after the same character it followed.
class GroupedDigitsValidator : public QValidator
{
public:
    GroupedDigitsValidator(int decimals, QObject *parent) : QValidator(parent), m_decimals(decimals) {}
    // Rewrites the text and the cursor in place, and QLineEdit takes both back. Typing a 0 at the
    // end of "2,150" gives "2,1500" with the cursor at 6: five digits are kept, the text becomes
    // "21,500" and the cursor lands at 6 again.
    State validate(QString &input, int &pos) const override
    {
        QString digits;
        QString fraction;
        bool point = false;
        int keptBefore = 0; // digits and the point before the cursor
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            // Commas before the point are dropped wherever they stand, since the grouping is built
            // afresh below. A comma after the point fails the digit test and makes the input
            // invalid.
            if (c == QLatin1Char(',') && !point)
                continue;
            if (c == QLatin1Char('.') && !point && m_decimals > 0) {
                point = true;
            } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                // Reached by a second point too, and by any point when m_decimals is 0. QLineEdit
                // refuses an edit that is Invalid, so the text stays as it was.
                return Invalid;
            } else if (point) {
                // One digit too many is refused rather than cut off or rounded: with 2 decimals,
                // "3.333" cannot be typed.
                if (fraction.size() == m_decimals)
                    return Invalid;
                fraction += c;
            } else {
                digits += c;
            }
            // Skipped commas never get here, so the count does not depend on how the old text was
            // grouped.
            if (i < pos)
                ++keptBefore;
        }
        input = groupedDigits(digits);
        if (point)
            input += QLatin1Char('.') + fraction;
        int at = 0;
        // Walks the regrouped text until as many characters other than commas have passed as stood
        // before the cursor. It stops ahead of a following comma: "2150" with the cursor after the
        // 2 becomes "2,150" with the cursor still at 1.
        for (int seen = 0; at < input.size() && seen < keptBefore; ++at) {
            if (input.at(at) != QLatin1Char(','))
                ++seen;
        }
        pos = at;
        // Nothing is reported as Intermediate, so an unfinished amount such as "12." does not hold
        // back returnPressed.
        return Acceptable;
    }

private:
    int m_decimals = 0;
};

} // namespace

void AffixField::setAmountDigits(int decimals)
{
    setValidator(new GroupedDigitsValidator(decimals, this));
    // With decimals the on-screen keyboard has to offer the point as well as the digits.
    setInputMethodHints(decimals > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
}

// The suffix hangs on the right edge and both affixes are centred by height, so a new size moves
// them.
void AffixField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeAffixes();
}

// Both margins start at 0 and grow only for an affix that has text. A prefix label 14 pixels wide
// gives a left margin of 16. The test is on the text, not on visibility, because a child of a
// field not yet shown counts as not visible.
void AffixField::placeAffixes()
{
    const int pad = theme::fieldPadding / 2;
    int left = 0;
    int right = 0;
    if (!m_prefix->text().isEmpty()) {
        m_prefix->adjustSize();
        m_prefix->move(pad + 4, (height() - m_prefix->height()) / 2);
        left = m_prefix->width() + 2;
    }
    if (!m_suffix->text().isEmpty()) {
        m_suffix->adjustSize();
        m_suffix->move(width() - m_suffix->width() - pad - 4, (height() - m_suffix->height()) / 2);
        right = m_suffix->width() + 2;
    }
    setTextMargins(left, 0, right, 0);
}

namespace checkoutui {

double digitsValue(const QString &text)
{
    bool ok = false;
    const double value = withoutGrouping(text).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QLabel *label(const QString &text, const QString &objectName, QWidget *parent)
{
    QLabel *l = ui::label(text, objectName, parent);
    // Row titles stay on one line, because a RowTile lets its title shrink below the length of its
    // text; other labels wrap.
    l->setWordWrap(objectName != QStringLiteral("rowTitle"));
    return l;
}

void styleSheetBody(QWidget *body)
{
    body->setProperty("styleScope", QStringLiteral("checkout"));
}

AffixField *searchField(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *field = new AffixField(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setPrefix(QStringLiteral("🔍"));
    field->setClearButtonEnabled(true);
    return field;
}

// The caller gets the scroll area to place in its own layout, and through `list` the column to
// fill. `list` must not be null.
QScrollArea *scrollList(const QString &objectName, int spacing, QWidget *parent, QVBoxLayout **list)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from the field above straight to the rows, never to the
    // list's frame (which shows no mark).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("listHost"));
    host->setAutoFillBackground(false);
    *list = new QVBoxLayout(host);
    (*list)->setContentsMargins(0, 0, 0, 0);
    (*list)->setSpacing(spacing);
    // The host has its layout before it is handed over, as QScrollArea requires for the content to
    // show; the scroll area owns the host from here on.
    scroll->setWidget(host);
    return scroll;
}

void showEmptyLine(QVBoxLayout *list, const QString &text)
{
    auto *empty = label(text, QStringLiteral("emptyLine"), list->parentWidget());
    empty->setAlignment(Qt::AlignCenter);
    // The stretch lets the line take the whole height, so it sits in the middle of the list area.
    list->addWidget(empty, 1);
}

AppButton *addPrimaryButton(BottomSheet *sheet, const QString &label, const QString &objectName)
{
    auto *button = new AppButton(label, AppButtonVariant::accent, sheet->body());
    button->setObjectName(objectName);
    button->setButtonHeight(checkoutStyle::checkoutInputButtonHeight);
    sheet->contentLayout()->addWidget(button);
    sheet->setPrimaryButton(button);
    return button;
}

AppButton *addCloseButton(BottomSheet *sheet, const QString &label, const QString &objectName)
{
    auto *button = new AppButton(label, AppButtonVariant::ghost, sheet->body());
    button->setObjectName(objectName);
    sheet->contentLayout()->addWidget(button);
    // Finishing with false is the same answer as leaving the sheet without a choice.
    QObject::connect(button, &QPushButton::clicked, sheet, [sheet] { sheet->finish(false); });
    return button;
}

// Handles rows added as widgets, and stretches, which have no widget and are just deleted. The
// widgets go later because a refill may be running inside a signal of one of them; until then they
// are still children of the host, though no longer in the layout.
void clearList(QVBoxLayout *list)
{
    while (QLayoutItem *item = list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace checkoutui

// The tap handler looks at m_done when the tap comes, so setDone() takes effect without any
// reconnecting. The pill, the grey line and the side text start hidden and show once they are
// given text.
RowTile::RowTile(QWidget *parent)
    : TappableFrame(
          [this] {
              if (!m_done)
                  emit clicked();
          },
          parent),
      m_title(checkoutui::label(QString(), QStringLiteral("rowTitle"), this)),
      m_pill(checkoutui::label(QString(), QStringLiteral("pill"), this)),
      m_sub(checkoutui::label(QString(), QStringLiteral("rowSub"), this)),
      m_side(checkoutui::label(QString(), QStringLiteral("rowSide"), this)),
      m_chevron(checkoutui::label(QStringLiteral("›"), QStringLiteral("rowChevron"), this))
{
    setObjectName(QStringLiteral("rowTile"));
    setRing(theme::radiusField);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    // Titles can be names typed by people; as plain text, something like "<b>" is shown and not
    // read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setMinimumWidth(0);
    // The title's own length no longer counts towards the row's width, so a long name is cut
    // instead of pushing out the pill and side text. The tooltip carries the full title.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_pill);
    text->addLayout(titleRow);
    text->addWidget(m_sub);
    row->addLayout(text, 1);
    row->addWidget(m_side);
    row->addWidget(m_chevron);
    m_pill->hide();
    m_sub->hide();
    m_side->hide();
}

void RowTile::setTitle(const QString &text)
{
    m_title->setText(text);
    m_title->setToolTip(text);
}

void RowTile::setPill(const QString &text)
{
    m_pill->setText(text);
    m_pill->setVisible(!text.isEmpty());
}

void RowTile::setSub(const QString &text)
{
    m_sub->setText(text);
    m_sub->setVisible(!text.isEmpty());
}

void RowTile::setSide(const QString &text, const QString &kind)
{
    m_side->setText(text);
    m_side->setVisible(!text.isEmpty());
    checkoutui::setKind(m_side, kind);
}

void RowTile::setChevron(const QString &glyph)
{
    m_chevron->setText(glyph);
    m_chevron->setVisible(!glyph.isEmpty());
}

// The kind goes on the tile and on the title separately, because the style rules match each widget
// by its own value. The side text keeps the kind given to setSide(). Passing false undoes
// everything.
void RowTile::setDone(bool done)
{
    m_done = done;
    const QString kind = done ? QStringLiteral("done") : QString();
    checkoutui::setKind(this, kind);
    checkoutui::setKind(m_title, kind);
    setCursor(done ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

