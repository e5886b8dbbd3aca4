/*
 * Lets a test play the camera by hand: start() opens the gate, feed() stores a frame and emits
 * frameArrived, vanish() emits failed. Frames get through only after a successful start(), before
 * stop() and while not paused; others are dropped without a word.
 */
#pragma once

#include "personnel/FrameSource.h"

// A camera for tests: the devices it names, frames handed in by the test, a failure on demand.
class FakeFrameSource : public personnel::FrameSource
{
public:
    explicit FakeFrameSource(QStringList names = {QStringLiteral("Камера 1")}) : m_names(std::move(names)) {}

    QStringList devices() const override { return m_names; }
    QStringList formats(int) const override { return {QStringLiteral("720 x 288"), QStringLiteral("640 x 480")}; }
    bool start(int device, int format, QString *error) override
    {
        // Only the device index is checked; the format is recorded as given.
        if (device < 0 || device >= m_names.size()) {
            *error = QStringLiteral("нет устройства");
            return false;
        }
        m_active = true;
        startedDevice = device;
        startedFormat = format;
        return true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setPaused(bool p) override { m_paused = p; }
    bool isPaused() const override { return m_paused; }
    QImage currentFrame() const override { return m_frame; }

    void feed(const QImage &frame)
    {
        if (!m_active || m_paused)
            return;
        m_frame = frame;
        Q_EMIT frameArrived(frame);
    }
    // Leaves m_active as it was, so isActive() changes only if the receiver calls stop().
    void vanish() { Q_EMIT failed(QStringLiteral("устройство отключено")); }

    // start() refuses negative devices, so -1 here means none has been started.
    int startedDevice = -1, startedFormat = -2;

private:
    QStringList m_names;
    QImage m_frame;
    bool m_active = false, m_paused = false;
};
