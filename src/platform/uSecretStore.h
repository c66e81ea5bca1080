#pragma once

#include "platform/uScopedService.h"

#include <QString>
#include <functional>

class QObject;

/// How a secret store answered.
enum class TSecretStatus { Ok, NotFound, Unavailable };

/// A store's answer: the secret read (for Ok on a read) or why no store answered.
struct TSecretResult {
    TSecretStatus Status = TSecretStatus::Unavailable;
    QString Value;
    QString Error;
};

/// The desktop's store of secrets: one text per key, kept out of the files the user
/// copies around. Unavailable means no store answered (no session bus, no service, a
/// refused or locked keyring); the caller must then keep the secret some other way.
/// A window asks with the Async calls, which never wait: the store may take long (an unlock
/// prompt), and the window keeps answering meanwhile. The blocking calls are for programs
/// without a window.
class TSecretStore {
public:
    using TAnswer = std::function<void(const TSecretResult&)>;

    virtual ~TSecretStore() = default;

    virtual TSecretResult ReadSecret(const QString& key) = 0;
    virtual TSecretResult WriteSecret(const QString& key, const QString& value) = 0;
    /// NotFound when there was nothing to delete.
    virtual TSecretResult DeleteSecret(const QString& key) = 0;

    /// The same, answered later: answer runs on context's thread from its event loop (never
    /// within the call), through the error boundary, and not at all once context is gone;
    /// the store does its part whether or not anyone still waits. Called on context's thread.
    virtual void ReadSecretAsync(const QString& key, QObject* context, TAnswer answer) = 0;
    virtual void WriteSecretAsync(const QString& key, const QString& value, QObject* context,
                                  TAnswer answer) = 0;
    virtual void DeleteSecretAsync(const QString& key, QObject* context, TAnswer answer) = 0;
};

/// The store in use: the desktop's (through QtKeychain) unless a test installed another.
TSecretStore& SecretStore();

/// Installs a store for as long as it lives, then restores the previous one.
using TScopedSecretStore = TScopedService<TSecretStore>;
