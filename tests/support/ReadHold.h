#pragma once
// Holds a large picture's read on its worker at its first row until the test
// lets it go, and counts the rows the read takes after that: none, once the
// read was stopped. A hold never let go ends after the event bound, as stuck.
// Given "picture-fetch", it holds the file's first piece as a slow disk does,
// and counts the pieces after it.
#include "TestSupport.h"
#include "platform/base/FailStep.h"
#include "platform/image/ImgEngine.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class ReadHold {
public:
    explicit ReadHold(const QString& held = QStringLiteral("picture-read"))
    {
        ImgEngine::WaitForCancelled(); // no read an earlier test let go of comes by the hook
        FailStep::failAt = [this, held](const QString& step) {
            if (step != held)
                return false;
            std::unique_lock<std::mutex> lock(m_m);
            if (m_held) {
                ++m_rowsAfter;
                return false;
            }
            m_held = true;
            m_stuck = !m_cv.wait_for(lock, std::chrono::milliseconds(TestSupport::kEventBoundMs),
                                     [this] { return m_released; });
            return false;
        };
    }
    ~ReadHold() { end(); }
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

    bool held()
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_held;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_m);
            m_released = true;
        }
        m_cv.notify_all();
    }
    // Lets the read go, waits for every read let go of, and takes the hook away.
    void end()
    {
        release();
        ImgEngine::WaitForCancelled();
        FailStep::failAt = {};
    }
    int rowsAfter()
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_rowsAfter;
    }
    bool stuck()
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_stuck;
    }

private:
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_held = false, m_released = false, m_stuck = false;
    int m_rowsAfter = 0;
};
