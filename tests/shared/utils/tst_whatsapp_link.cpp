/*
 * Tests the functions that turn a phone number as typed into a WhatsApp chat address or a
 * telephone link. Each of the first two tests is fed by its _data function, whose rows pair an
 * input with the exact text expected, and the links are compared in fully encoded form so that
 * wrong escaping shows.
 */
#include "shared/utils/whatsapp_link.h"

#include <QTest>

class TestWhatsAppLink : public QObject
{
    Q_OBJECT

private slots:
    void numberInInternationalForm_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("number");
        QTest::newRow("local with 0") << "08031112222" << "2348031112222";
        QTest::newRow("groups and spaces") << "0803 111 2222" << "2348031112222";
        QTest::newRow("brackets and dashes") << "(0803)-111-2222" << "2348031112222";
        QTest::newRow("without the 0") << "8031112222" << "2348031112222";
        QTest::newRow("with 234") << "2348031112222" << "2348031112222";
        QTest::newRow("with +234") << "+234 803 111 2222" << "2348031112222";
        // The country code and the trunk 0 both go before 234 is put back, so 2340803... becomes
        // 234803...
        QTest::newRow("+234 and the trunk 0") << "+234 0803 111 2222" << "2348031112222";
        // One leading 0 is taken off 00803, which leaves 0803, and 234 goes in front.
        QTest::newRow("only one 0 dropped") << "00803" << "2340803";
        // Without any digits the bare prefix is left, not an empty string.
        QTest::newRow("no digits") << "n/a" << "234";
    }
    void numberInInternationalForm()
    {
        QFETCH(QString, phone);
        QFETCH(QString, number);
        QCOMPARE(whatsapp::internationalNumber(phone), number);
        QCOMPARE(whatsapp::directLink(phone).toString(QUrl::FullyEncoded), "https://wa.me/" + number);
    }

    void messageIsUriEncoded_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("query");
        // The naira sign is three UTF-8 bytes, %E2%82%A6; the 3 after it belongs to the amount.
        QTest::newRow("spaces, comma, naira") << QStringLiteral("Hello Ada, you owe ₦3,300")
                                               << "Hello%20Ada%2C%20you%20owe%20%E2%82%A63%2C300";
        QTest::newRow("kept marks") << "a-b_c.d!e~f*g'h(i)j" << "a-b_c.d!e~f*g'h(i)j";
        QTest::newRow("reserved marks") << "a&b=c?d#e/f+g:h" << "a%26b%3Dc%3Fd%23e%2Ff%2Bg%3Ah";
        QTest::newRow("line break") << "one\ntwo" << "one%0Atwo";
        // An empty message still leaves "?text=" in the link.
        QTest::newRow("empty") << "" << "";
    }
    void messageIsUriEncoded()
    {
        QFETCH(QString, message);
        QFETCH(QString, query);
        const QUrl link = whatsapp::chatLink(QStringLiteral("0803 111 2222"), message);
        QVERIFY(link.isValid());
        QCOMPARE(link.toString(QUrl::FullyEncoded), "https://wa.me/2348031112222?text=" + query);
    }

    void telephoneLinkKeepsThePhoneAsWritten()
    {
        QCOMPARE(whatsapp::telephoneLink(QStringLiteral("+234 803 111 2222")).toString(QUrl::FullyEncoded),
                 QStringLiteral("tel:+234%20803%20111%202222"));
        QCOMPARE(whatsapp::telephoneLink(QStringLiteral("08031112222")).toString(QUrl::FullyEncoded),
                 QStringLiteral("tel:08031112222"));
    }
};

QTEST_GUILESS_MAIN(TestWhatsAppLink)
#include "tst_whatsapp_link.moc"
