#pragma once

#include "platform/SoundPlayer.h"

// Plays sounds with Qt Multimedia: WAV files (the program's own sounds among them) as sound
// effects, any other format through a media player. Without an audio output (a server without
// sound, a test machine) every sound is none: that is said once in the log and is no error.
class MediaSoundPlayer : public SoundPlayer
{
public:
    std::shared_ptr<Sound> soundFromFile(const QString &path) override;

private:
    bool m_toldNoOutput = false;
};
