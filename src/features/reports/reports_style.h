#pragma once

// The sizes and colours only the reports screen and the documents' preview use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace reportsStyle {

} // namespace reportsStyle
