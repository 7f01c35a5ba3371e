#pragma once

// Two texts the screens share, apart from helpers.h so that few files
// depend on them: an amount that may be a loss, and where a file was saved.
//
//     tile->setValue(formatNairaWithMinus(net));                      // "−₦12,375"
//     TovraToast::show(this, savedInText(QStringLiteral("PDF"), path), ToastType::Success);

#include <QString>

// An amount that may fall below 0, without a plus: "₦1,200", "−₦300" (the
// minus sign, not a hyphen; a loss that rounds to ₦0 shows no sign).
QString formatNairaWithMinus(double amount);

// What a toast says of a file saved: "Flyer saved in /home/ada/Documents as
// tovra_flyer_1.png" (the folder and the name apart, so a long path can
// wrap between them).
QString savedInText(const QString &what, const QString &path);
