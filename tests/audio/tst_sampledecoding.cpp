#include "SampleDecoding.h"

#include <QTest>

#include <cstring>
#include <limits>
#include <vector>

// What a sound input records becomes what the decoders take: floats that
// cannot be sound are cleaned as a WAV file's are (one NaN in a message
// decoded as "S5", one +Inf or 1e30 sample kept the message from ending).
class tst_SampleDecoding : public QObject
{
    Q_OBJECT

private slots:
    void floats_data()
    {
        QTest::addColumn<float>("recorded");
        QTest::addColumn<float>("heard");
        QTest::newRow("half scale") << 0.5f << 0.5f;
        QTest::newRow("full scale below") << -1.0f << -1.0f;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
        QTest::newRow("+Inf") << std::numeric_limits<float>::infinity() << 0.0f;
        QTest::newRow("-Inf") << -std::numeric_limits<float>::infinity() << 0.0f;
        QTest::newRow("1e30") << 1e30f << 1.0f;
        QTest::newRow("-3") << -3.0f << -1.0f;
    }
    void floats()
    {
        QFETCH(float, recorded);
        QFETCH(float, heard);
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setChannelCount(1);
        char bytes[sizeof(float)];
        std::memcpy(bytes, &recorded, sizeof recorded);
        float mono = -2;
        SampleDecoding::mixDown(bytes, 1, format, &mono);
        QCOMPARE(mono, heard);
    }

    // Several channels: their mean, each cleaned first.
    void mixedDown()
    {
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setChannelCount(2);
        const float frames[] = {0.5f, 0.25f, std::numeric_limits<float>::quiet_NaN(),
                                0.5f, 1e30f, 0.0f};
        std::vector<float> mono(3);
        SampleDecoding::mixDown(reinterpret_cast<const char *>(frames), 3, format, mono.data());
        QCOMPARE(mono, (std::vector<float>{0.375f, 0.25f, 0.5f}));

        format.setSampleFormat(QAudioFormat::Int16);
        const qint16 integers[] = {16384, -32768};
        SampleDecoding::mixDown(reinterpret_cast<const char *>(integers), 1, format, mono.data());
        QCOMPARE(mono.front(), -0.25f);
    }
};

QTEST_APPLESS_MAIN(tst_SampleDecoding)
#include "tst_sampledecoding.moc"
