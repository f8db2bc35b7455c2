/*
 * Renders texts whole, without a widget, and checks the box against Qt's font metrics and the
 * image by its pixels. Expected widths are measured with the same font that the style carries, so
 * they hold for whatever font the system puts in its place. Further tests run the replacement of
 * control characters over every 16-bit code, render on a second thread, and compare a font with
 * its independent copy.
 */
#include "tests/ticker/WholeText.h"
#include "ticker/ShapedText.h"

#include <QFontMetrics>
#include <QTest>

#include <thread>

using namespace ticker;
using tickertest::RenderWholeText;
using tickertest::WholeText;

class TestShapedText : public QObject {
    Q_OBJECT

private slots:
    void boxHoldsTheWholeTextOnOneLine_data();
    void boxHoldsTheWholeTextOnOneLine();
    void controlCharacterIsASymbolOnTheSameLine_data();
    void controlCharacterIsASymbolOnTheSameLine();
    void visibleTextHoldsNothingThatBreaksALine();
    void drawsInTextColourOnBackground();
    void pixelRatioScalesTheImageNotTheBox();
    void rendersTheSameOffTheGuiThread();
    void independentFontCopyKeepsTheFont_data();
    void independentFontCopyKeepsTheFont();
};

namespace {

// The size is in pixels and not points, so it does not depend on the screen's resolution.
QFont TickerFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(20);
    font.setBold(true);
    return font;
}

TextStyle Style(qreal ratio = 1.0)
{
    return {IndependentFontCopy(TickerFont()), Qt::black, Qt::white, ratio};
}

// Leftmost and rightmost columns holding a pixel that is not the background, or -1.
std::pair<int, int> InkColumns(const QImage& image, QColor background, int from = 0, int to = -1)
{
    // The range takes in from and leaves out to; a negative to stands for the image's right edge.
    if (to < 0)
        to = image.width();
    int left = -1;
    int right = -1;
    for (int x = from; x < to; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background) {
                if (left < 0)
                    left = x;
                right = x;
                // One differing pixel settles the column, so the rest of it need not be read.
                break;
            }
        }
    }
    return {left, right};
}

} // namespace

void TestShapedText::boxHoldsTheWholeTextOnOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("textWidth");

    const QFontMetrics metrics(TickerFont());
    const int tabStop = 8 * metrics.averageCharWidth();
    const QString wide(12, QLatin1Char('M'));
    // A tab goes to the next stop strictly after the text. With stops every 80 pixels, a text of
    // 200 gives (200 / 80 + 1) * 80 = 240, and one that ends exactly at 160 also goes on to 240.
    const int afterWide = (metrics.horizontalAdvance(wide) / tabStop + 1) * tabStop;
    const QString longText(400, QLatin1Char('W'));
    const auto advance = [&](const QString& text) { return metrics.horizontalAdvance(text); };

    QTest::newRow("plain") << "Kivo" << advance("Kivo");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("trailing blank counts") << "wait for kivo " << advance("wait for kivo ");
    // In Qt's labels an ampersand can mark a shortcut and vanish. Here each one must take its full
    // width, both of a doubled pair too.
    QTest::newRow("ampersand drawn as itself") << "Sports & Goals" << advance("Sports & Goals");
    QTest::newRow("ampersand before a letter") << "A&B" << advance("A&B");
    QTest::newRow("double ampersand") << "A&&B" << advance("A&&B");
    QTest::newRow("tab from the start") << "\tX" << tabStop + advance("X");
    QTest::newRow("tab to the first stop") << "a\tX" << tabStop + advance("X");
    QTest::newRow("two tabs") << "\t\tX" << 2 * tabStop + advance("X");
    QTest::newRow("tab past the first stop") << wide + "\tX" << afterWide + advance("X");
    QTest::newRow("wider than any ticker") << longText << advance(longText);
}

void TestShapedText::boxHoldsTheWholeTextOnOneLine()
{
    QFETCH(QString, text);
    QFETCH(int, textWidth);

    const QFontMetrics metrics(TickerFont());
    const WholeText picture = RenderWholeText(text, Style());

    // The box is wider than the text by one average character, shared between the two sides. One
    // pixel either way allows for rounding.
    QVERIFY2(qAbs(picture.box.width() - (textWidth + metrics.averageCharWidth())) <= 1,
             qPrintable(QStringLiteral("box %1, text %2, average char %3")
                            .arg(picture.box.width())
                            .arg(textWidth)
                            .arg(metrics.averageCharWidth())));
    QCOMPARE(picture.box.height(), metrics.height());
    // Image and box agree in size only because the style's pixel ratio is 1.
    QCOMPARE(picture.image.size(), picture.box);
}

void TestShapedText::controlCharacterIsASymbolOnTheSameLine_data()
{
    QTest::addColumn<QString>("control");

    QTest::newRow("line feed") << QStringLiteral("\n");
    QTest::newRow("carriage return") << QStringLiteral("\r");
    // Two characters, so the test measures all the room between A and B and not a single symbol.
    QTest::newRow("carriage return, line feed") << QStringLiteral("\r\n");
    QTest::newRow("NUL") << QString(QChar(u'\0'));
    QTest::newRow("vertical tab") << QStringLiteral("\v");
    QTest::newRow("form feed") << QStringLiteral("\f");
    QTest::newRow("escape") << QStringLiteral("\x1b");
    QTest::newRow("delete") << QStringLiteral("\x7f");
    QTest::newRow("next line") << QString(QChar(0x85));
    QTest::newRow("line separator") << QString(QChar(QChar::LineSeparator));
    QTest::newRow("paragraph separator") << QString(QChar(QChar::ParagraphSeparator));
}

void TestShapedText::controlCharacterIsASymbolOnTheSameLine()
{
    QFETCH(QString, control);

    const QFontMetrics metrics(TickerFont());
    const TextStyle style = Style();
    const WholeText plain = RenderWholeText(QStringLiteral("AB"), style);
    const WholeText withControl = RenderWholeText("A" + control + "B", style);

    QCOMPARE(withControl.box.height(), plain.box.height());
    // Both boxes have the same margins and letters, so the difference is the width of the symbols
    // alone.
    const int symbolsWidth = withControl.box.width() - plain.box.width();
    QVERIFY2(symbolsWidth > 0, "the control character takes no room");

    // The text starts half an average character in. With an average of 12 and an A of 14, the
    // symbols start at 6 + 14 = 20; if they are 16 wide, they end at 36.
    const int gapStart = metrics.averageCharWidth() / 2 + metrics.horizontalAdvance(QLatin1Char('A'));
    const int gapEnd = gapStart + symbolsWidth;
    // One pixel is left out at either end, so that the edge of a neighbouring letter is not taken
    // for the symbol.
    QVERIFY2(InkColumns(withControl.image, style.background, gapStart + 1, gapEnd - 1).first >= 0,
             "nothing visible where the control character stands");

    // "B" moved right by the symbols' width, so it is still on the line and not wrapped out of the box.
    const int shift = InkColumns(withControl.image, style.background).second -
                      InkColumns(plain.image, style.background).second;
    QVERIFY2(qAbs(shift - symbolsWidth) <= 1,
             qPrintable(QStringLiteral("B moved by %1 instead of %2").arg(shift).arg(symbolsWidth)));
}

void TestShapedText::visibleTextHoldsNothingThatBreaksALine()
{
    // The counter is wider than 16 bits: a char16_t would wrap from 0xFFFF to 0 and the loop would
    // not end.
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        const QChar c(static_cast<char16_t>(code));
        const QString shown = VisibleText(QString(c));
        // One character in must give one character out, so positions in the shown text match those
        // in the original.
        QCOMPARE(shown.size(), 1);
        const QChar::Category category = shown.at(0).category();
        if (code == u'\t') {
            // The tab is a control character too, but it must stay as it is for the layout to move
            // to a tab stop.
            QCOMPARE(shown.at(0), c);
            continue;
        }
        QVERIFY2(category != QChar::Other_Control && category != QChar::Separator_Line &&
                     category != QChar::Separator_Paragraph,
                 qPrintable(QString::number(code, 16)));
        // The replacement must not reach beyond these three categories; other characters come back
        // unchanged.
        if (c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line &&
            c.category() != QChar::Separator_Paragraph)
            QCOMPARE(shown.at(0), c);
    }
}

void TestShapedText::drawsInTextColourOnBackground()
{
    // Colours unlike those of Style(), so a renderer with black and white built in would fail.
    TextStyle style = Style();
    style.text = QColor(200, 0, 0);
    style.background = QColor(240, 240, 0);
    const QImage image = RenderWholeText(QStringLiteral("HIM"), style).image;

    // The margins at both sides keep the letters out of the corners, so these must show pure
    // background.
    const QList<QPoint> corners{
        {0, 0}, {image.width() - 1, 0}, {0, image.height() - 1}, {image.width() - 1, image.height() - 1}};
    for (const QPoint& corner : corners)
        QCOMPARE(image.pixelColor(corner), style.background);

    // One pixel of the exact text colour is enough, since smoothed edges are blends of the two
    // colours.
    bool textColourFound = false;
    for (int y = 0; y < image.height() && !textColourFound; ++y)
        for (int x = 0; x < image.width() && !textColourFound; ++x)
            textColourFound = image.pixelColor(x, y) == style.text;
    QVERIFY(textColourFound);
}

void TestShapedText::pixelRatioScalesTheImageNotTheBox()
{
    const WholeText single = RenderWholeText(QStringLiteral("Kivo"), Style(1.0));
    const WholeText doubled = RenderWholeText(QStringLiteral("Kivo"), Style(2.0));

    // The box stays in logical pixels while the image doubles: a box of 60 by 24 gives an image of
    // 120 by 48.
    QCOMPARE(doubled.box, single.box);
    QCOMPARE(doubled.image.size(), single.box * 2);
    QCOMPARE(doubled.image.devicePixelRatio(), 2.0);
}

void TestShapedText::rendersTheSameOffTheGuiThread()
{
    // A line feed, an ampersand and a tab are included, so that the special cases run on the
    // second thread as well.
    const QString text = QStringLiteral("KivoNews0:\nA & B\tC");
    const WholeText here = RenderWholeText(text, Style());

    WholeText there;
    // Built before the thread starts, so the worker only shapes and draws.
    const TextStyle threadStyle = Style();
    std::thread worker([&] { there = RenderWholeText(text, threadStyle); });
    // The result may be read only after the join, which also keeps the captured locals alive while
    // the worker uses them.
    worker.join();

    QCOMPARE(there.box, here.box);
    QCOMPARE(there.image, here.image);
}

void TestShapedText::independentFontCopyKeepsTheFont_data()
{
    QTest::addColumn<QFont>("font");

    QTest::newRow("ticker font") << TickerFont();
    // Sized in points where the others use pixels, so the copy has to keep either kind of size.
    QFont points(QStringLiteral("DejaVu Serif"), 11);
    points.setItalic(true);
    QTest::newRow("point size, italic") << points;
    QFont decorated(QStringLiteral("DejaVu Sans Mono"));
    decorated.setPixelSize(17);
    decorated.setUnderline(true);
    decorated.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    decorated.setHintingPreference(QFont::PreferNoHinting);
    QTest::newRow("underline, spacing, hinting") << decorated;
}

void TestShapedText::independentFontCopyKeepsTheFont()
{
    QFETCH(QFont, font);

    const QFont copy = IndependentFontCopy(font);
    QCOMPARE(copy, font);
    QCOMPARE(copy.hintingPreference(), font.hintingPreference());
    // Measuring shows that the copy also leads to the same actual font, which equal descriptions
    // alone would not prove.
    QCOMPARE(QFontMetrics(copy).height(), QFontMetrics(font).height());
    QCOMPARE(QFontMetrics(copy).horizontalAdvance("Kivo"), QFontMetrics(font).horizontalAdvance("Kivo"));
}

QTEST_MAIN(TestShapedText)
#include "tst_shapedtext.moc"
