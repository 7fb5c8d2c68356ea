#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace zelm {

/** Why a call failed. */
struct Failure
{
    int error = 0;  // an errno value or a FileReason; 0 when the words alone tell
    QString reason; // in words, where the number does not say it: a reader's complaint
    QString path;   // the file or folder at fault, where the caller cannot know which
};

/** What a call that can fail gives: its value, or why there is none. */
template <typename T = void> class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    /** The value; only for a result that is ok, which a debugging build asserts. */
    T& value() & { return held(); }
    const T& value() const& { return held(); }
    T&& value() && { return std::move(held()); }
    T& operator*() & { return held(); }
    const T& operator*() const& { return held(); }
    T* operator->() { return &held(); }
    const T* operator->() const { return &held(); }

    int error() const { return m_failure.error; }
    const QString& reason() const { return m_failure.reason; }
    const QString& path() const { return m_failure.path; }
    const Failure& failure() const { return m_failure; }

private:
    T& held()
    {
        Q_ASSERT_X(m_value.has_value(), "Result", "the value of a failed result");
        return *m_value;
    }
    const T& held() const
    {
        Q_ASSERT_X(m_value.has_value(), "Result", "the value of a failed result");
        return *m_value;
    }

    std::optional<T> m_value;
    Failure m_failure;
};

/** The result of a call that gives nothing but success or its failure. */
template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failed(true), m_failure(std::move(failure)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    int error() const { return m_failure.error; }
    const QString& reason() const { return m_failure.reason; }
    const QString& path() const { return m_failure.path; }
    const Failure& failure() const { return m_failure; }

private:
    bool m_failed = false;
    Failure m_failure;
};

/** A failure for an errno value or a FileReason, with words where they say more. */
inline Failure Fail(int error, QString reason = {})
{
    return Failure{error, std::move(reason), {}};
}

/** The same for the file or folder at path. */
inline Failure FailAt(int error, QString path)
{
    return Failure{error, {}, std::move(path)};
}

/** Success for 0, else the failure of that errno value or FileReason: where system calls end. */
inline Result<> ResultOfError(int error)
{
    if (error == 0)
        return {};
    return Fail(error);
}

} // namespace zelm
