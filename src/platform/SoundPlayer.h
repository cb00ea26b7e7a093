#pragma once

#include <QString>
#include <memory>

// One sound that can be started and stopped, like the alarm's. Stops when destroyed.
class Sound
{
public:
    virtual ~Sound() = default;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

// Makes sounds from files (a path, or a ":/" resource path). The application installs a real
// player; tests a fake that records what was played.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // None when the file cannot be played here (missing, or no audio output at all).
    virtual std::shared_ptr<Sound> soundFromFile(const QString &path) = 0;
};
