#pragma once

// One table of whole-word cases for every place that matches whole words: Search Recordings and
// Watch Words both take it, so they cannot come to disagree. A word (Windows-1252, case ignored), a
// text, and where each whole-word match of the word starts.

#include <QByteArray>
#include <QList>
#include <QTest>

inline void AddWholeWordRows()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("starts");

    QTest::newRow("digits") << QByteArray("5") << QByteArray("15 5 51") << QList<int>{3};
    // ½ ¼ ¾ ² ³ ¹ are numbers: they hold a number together as a digit does.
    QTest::newRow("a fraction after") << QByteArray("5") << QByteArray("5\xBD 5 \xBD") << QList<int>{3};
    QTest::newRow("a fraction before") << QByteArray("5")
                                       << QByteArray("\xBC"
                                                     "5 \xBE"
                                                     "5")
                                       << QList<int>{};
    QTest::newRow("the fraction itself") << QByteArray("\xBD") << QByteArray("1\xBD \xBD") << QList<int>{3};
    QTest::newRow("superscripts") << QByteArray("m") << QByteArray("m\xB2 m\xB3 x\xB9 m") << QList<int>{9};
    QTest::newRow("a superscript after a digit")
        << QByteArray("10") << QByteArray("10\xB3 10") << QList<int>{4};
    QTest::newRow("accented letters") << QByteArray("caf") << QByteArray("caf\xE9 caf") << QList<int>{5};
    QTest::newRow("an accented letter alone")
        << QByteArray("\xE9") << QByteArray("caf\xE9 \xC9") << QList<int>{5};
    QTest::newRow("sharp s, the ordinals and micro are letters")
        << QByteArray("n") << QByteArray("stra\xDFn n\xBA n\xAA \xB5n n") << QList<int>{16};
    QTest::newRow("letters between 0x80 and 0x9F")
        << QByteArray("s") << QByteArray("\x8As s\x9A \x83s \x88s s") << QList<int>{12};
    QTest::newRow("an apostrophe stands between words")
        << QByteArray("don") << QByteArray("don't don\x92t") << QList<int>{0, 6};
    QTest::newRow("after an apostrophe") << QByteArray("t") << QByteArray("don't") << QList<int>{4};
    QTest::newRow("the underscore is part of a word")
        << QByteArray("port") << QByteArray("port_x _port port") << QList<int>{13};
    QTest::newRow("a no-break space stands between words")
        << QByteArray("kg") << QByteArray("5\xA0kg") << QList<int>{2};
    QTest::newRow("signs stand between words") << QByteArray("5")
                                               << QByteArray("5\xD7"
                                                             "3 \x80"
                                                             "5 5\xB0 5%")
                                               << QList<int>{0, 5, 7, 10};
    QTest::newRow("case is ignored, the bounds stay")
        << QByteArray("Oil") << QByteArray("OIL oily") << QList<int>{0};
}
