#pragma once

// Reading documents back in tests: through QtPdf (pages, sizes, text) and
// through poppler's and zbar's command-line tools (pdftotext, pdffonts,
// pdftoppm, zbarimg), which know nothing of how the document was made.
// Pictures of documents go where the screen tests' pictures go.

#include "support/screen_shots.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace pdfread {

struct Page
{
    QSizeF size; // points
    QString text;
};

// Every page of `bytes` as QtPdf reads it; empty when it is no PDF.
inline QList<Page> pages(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() == QPdfDocument::Status::Loading) {
        QEventLoop loop;
        QObject::connect(&document, &QPdfDocument::statusChanged, &loop, [&loop] { loop.quit(); });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QList<Page> result;
    for (int p = 0; p < document.pageCount(); ++p)
        result.append({document.pagePointSize(p), document.getAllText(p).text()});
    return result;
}

// What a program prints for `args`, with `bytes` written to a file given
// as the last argument's "%1". Empty when the program fails.
inline QByteArray runOnFile(const QString &program, QStringList args, const QByteArray &bytes,
                            const QString &suffix = QStringLiteral(".pdf"))
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc") + suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    for (QString &a : args)
        a.replace(QStringLiteral("%1"), path);
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// The text poppler reads, as lines with their layout kept and ends trimmed.
inline QStringList popplerLines(const QByteArray &bytes)
{
    const QString text =
        QString::fromUtf8(runOnFile(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("%1"), QStringLiteral("-")}, bytes));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines << line.trimmed();
    return lines;
}

// The page as poppler reads it, each run of blanks made one space.
inline QString popplerText(const QByteArray &bytes)
{
    return popplerLines(bytes).join(QLatin1Char('\n')).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

// One word as poppler places it (pdftotext -bbox): its text, the page (from
// 0) and its box in points from the page's top left.
struct Word
{
    QString text;
    int page = 0;
    QRectF box;
};

inline QList<Word> words(const QByteArray &bytes)
{
    const QString html = QString::fromUtf8(runOnFile(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("%1"), QStringLiteral("-")}, bytes));
    static const QRegularExpression pageOrWord(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> result;
    int page = -1;
    for (auto it = pageOrWord.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        result.append({text, std::max(page, 0), QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0)});
    }
    return result;
}

// The fonts poppler lists (pdffonts).
inline QString fonts(const QByteArray &bytes)
{
    return QString::fromUtf8(runOnFile(QStringLiteral("pdffonts"), {QStringLiteral("%1")}, bytes));
}

// Page `page` (from 0) rendered at `dpi`, also saved as <name>.png beside the screen pictures.
inline QImage render(const QByteArray &bytes, int page, int dpi, const QString &name)
{
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("doc.pdf"));
    QFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    const QString stem = dir.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                               QString::number(page + 1), QStringLiteral("-l"), QString::number(page + 1),
                                               QStringLiteral("-png"), QStringLiteral("-singlefile"), pdfPath, stem});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QImage image(stem + QStringLiteral(".png"));
    if (!name.isEmpty())
        image.save(QDir(shots::folder()).filePath(name + QStringLiteral(".png")));
    return image;
}

// The EAN-13 numbers zbar finds in a picture, in the order it lists them.
inline QStringList decodeEan13(const QImage &image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.png"));
    if (!image.save(path))
        return {};
    QProcess process;
    process.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                              QStringLiteral("-Sdisable"), QStringLiteral("-Sean13.enable"), path});
    if (!process.waitForFinished(60000))
        return {};
    QStringList codes;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            codes << line.trimmed();
    return codes;
}

} // namespace pdfread
