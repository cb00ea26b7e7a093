/*
 * Turns a file path into a playable Sound, choosing the Qt class by the file's extension.
 * soundFromFile checks for an output device, then for the file, and only then builds one of the
 * two private classes, which both get their source from urlOf. A returned sound owns its Qt
 * objects and holds no reference to the player.
 */
#include "MediaSoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

namespace {

QUrl urlOf(const QString &path)
{
    // Qt's resource files need a qrc URL here: ":/a.wav" becomes "qrc:/a.wav".
    if (path.startsWith(QLatin1String(":/")))
        return QUrl(QStringLiteral("qrc") + path);
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

class EffectSound final : public Sound
{
public:
    explicit EffectSound(const QString &path) { m_effect.setSource(urlOf(path)); }
    ~EffectSound() override { m_effect.stop(); }
    void play() override { m_effect.play(); }
    void stop() override { m_effect.stop(); }
    // A sound still loading counts as playing: it starts as soon as it is loaded.
    bool isPlaying() const override { return m_effect.isPlaying() || m_effect.status() == QSoundEffect::Loading; }

private:
    QSoundEffect m_effect;
};

class MediaSound final : public Sound
{
public:
    explicit MediaSound(const QString &path)
    {
        m_player.setAudioOutput(&m_output);
        m_player.setSource(urlOf(path));
    }
    ~MediaSound() override { m_player.stop(); }
    void play() override { m_player.play(); }
    void stop() override { m_player.stop(); }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }

private:
    // Declared before the player, so it is destroyed after the player that uses it.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

} // namespace

std::shared_ptr<Sound> MediaSoundPlayer::soundFromFile(const QString &path)
{
    // Asked on every call, so a device connected later serves the next sound; the flag is never
    // reset.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        if (!m_toldNoOutput)
            qInfo("No audio output: reminders are shown without sound");
        m_toldNoOutput = true;
        return nullptr;
    }
    if (!QFileInfo(path).isFile()) {
        qWarning("Warning! Sound file %s cannot be read", qUtf8Printable(path));
        return nullptr;
    }
    // Only the name decides, in any case: "bell.WAV" is an effect.
    if (QFileInfo(path).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
        return std::make_shared<EffectSound>(path);
    return std::make_shared<MediaSound>(path);
}
