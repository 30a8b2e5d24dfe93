/*
 * Checks the synthesised chimes as raw WAV bytes, then the player that stores them as files and
 * plays them by name. The first test needs no player, because synthesis is static. The other two
 * give a player a temporary directory and watch its signal, its request record and the files it
 * writes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QtEndian>

#include "ui/platform/SoundPlayer.h"
#include "support/TestSupport.h"

using namespace gantrix;
using platform::SoundPlayer;

TEST(SoundPlayer, EveryChimeIsAShortDistinctMonoWav)
{
    QSet<QByteArray> seen;
    for (const QString &name : SoundPlayer::soundNames()) {
        const QByteArray wav = SoundPlayer::synthesise(name);
        // Stops the test on short data, because the reads below use fixed offsets inside the
        // 44-byte header.
        ASSERT_GT(wav.size(), 44) << name.toStdString();
        EXPECT_TRUE(wav.startsWith("RIFF")) << name.toStdString();
        EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
        EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1) << "mono";
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 44100u);
        const quint32 dataBytes = qFromLittleEndian<quint32>(wav.constData() + 40);
        EXPECT_EQ(dataBytes + 44, quint32(wav.size()));
        // A mono 16-bit sample takes two bytes, so 44100 data bytes last 0.5 seconds.
        const double seconds = dataBytes / 2.0 / 44100.0;
        EXPECT_GT(seconds, 0.05) << name.toStdString();
        EXPECT_LT(seconds, 1.0) << name.toStdString();
        // Audible: the loudest sample is well above silence, and nothing clips.
        qint16 peak = 0;
        for (quint32 i = 0; i < dataBytes / 2; ++i)
            peak = std::max<qint16>(peak, qAbs(qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i)));
        EXPECT_GT(peak, 4000) << name.toStdString();
        EXPECT_LT(peak, 32000) << name.toStdString();
        // Starts and ends quietly, so no click.
        EXPECT_LT(qAbs(qFromLittleEndian<qint16>(wav.constData() + 44)), 200);
        EXPECT_LT(qAbs(qFromLittleEndian<qint16>(wav.constData() + wav.size() - 2)), 400);
        seen.insert(wav);
    }
    // Six different byte sequences must remain, so two names sharing one sound would fail here.
    EXPECT_EQ(seen.size(), 6);
}

TEST(SoundPlayer, PlaysKnownNamesAndNothingForOthers)
{
    SoundPlayer player(test::makeTempDir(QStringLiteral("sounds")));
    QStringList played;
    QObject::connect(&player, &SoundPlayer::played, [&](const QString &n) { played << n; });
    EXPECT_TRUE(player.play(QStringLiteral("Glass")));
    EXPECT_FALSE(player.play(QStringLiteral("glass"))) << "names are exact";
    EXPECT_FALSE(player.play(QStringLiteral("Basso")));
    EXPECT_EQ(player.lastRequested(), QStringLiteral("Basso"));
    // Refused names count as requests too and become the last one requested, while the played
    // signal fires just for the accepted name.
    EXPECT_EQ(player.requestCount(), 3);
    EXPECT_EQ(played, QStringList{QStringLiteral("Glass")});
}

TEST(SoundPlayer, WritesEachChimeOnceAndRepairsADamagedFile)
{
    const QString dir = test::makeTempDir(QStringLiteral("sounds"));
    SoundPlayer player(dir);
    const QString path = player.fileFor(QStringLiteral("Submarine"));
    ASSERT_EQ(path, dir + QStringLiteral("/submarine.wav"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("junk");
    f.close();
    // The same player has already written this file once, so it must look at the content and not
    // merely at whether the file exists or was written before.
    EXPECT_EQ(player.fileFor(QStringLiteral("Submarine")), path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), SoundPlayer::synthesise(QStringLiteral("Submarine")));
    EXPECT_TRUE(player.fileFor(QStringLiteral("Nope")).isEmpty());
}
