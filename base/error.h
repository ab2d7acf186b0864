#pragma once
// The one error type that reusable code raises: a complete sentence for the user.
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
