#pragma once
// The one error type that reusable code raises: a complete sentence for the user; and what
// long work raises when it stops because it was cancelled.
#include <QString>
#include <stdexcept>

class QvoraError : public std::runtime_error {
public:
    explicit QvoraError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &message() const { return FMessage; }

private:
    QString FMessage;
};

// Raised by long work that stops because it was asked to (Cancel, the program ending).
class TJobCancelled {};
