// Brevane records: the one-time handoff code of the embedded workspace, and the Brevane
// cloud's member, session, project and video records.
#pragma once

#include "records/decode.h"

// Reply of POST /api/google/brevane/native-code.
struct PlazaBrevaneHandoff {
    QString code;
    std::optional<qint64> expires_in;  // the code's lifetime as the service states it; not read
    PLAZA_FIELDS(PlazaBrevaneHandoff, code, expires_in)
    bool operator==(const PlazaBrevaneHandoff&) const = default;
};

// The member a cloud session belongs to. Decoded and encoded with the same keys.
struct BrevaneCloudMember {
    QString email;
    QString name;
    PLAZA_FIELDS(BrevaneCloudMember, email, name)
    bool operator==(const BrevaneCloudMember&) const = default;

    QJsonObject toJson() const { return QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("name"), name}}; }
};
PLAZA_HASHABLE(BrevaneCloudMember)

// A signed-in cloud session. The same record (encoded with the same keys) is what the
// keyring item stores.
struct BrevaneCloudSession {
    QString accessToken;
    QString refreshToken;
    QString expiresAt;
    BrevaneCloudMember member;
    PLAZA_FIELDS(BrevaneCloudSession, accessToken, refreshToken, expiresAt, member)
    bool operator==(const BrevaneCloudSession&) const = default;

    QJsonObject toJson() const {
        return QJsonObject{{QStringLiteral("accessToken"), accessToken},
                           {QStringLiteral("refreshToken"), refreshToken},
                           {QStringLiteral("expiresAt"), expiresAt},
                           {QStringLiteral("member"), member.toJson()}};
    }
};
PLAZA_HASHABLE(BrevaneCloudSession)

// One project in a list, identified by id.
struct BrevaneCloudProjectSummary {
    QString id;
    QString name;
    qint64 version = 0;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<bool> hasPhoto;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    PLAZA_FIELDS(BrevaneCloudProjectSummary, id, name, version, width, height, hasPhoto, createdAt, updatedAt)
    bool operator==(const BrevaneCloudProjectSummary&) const = default;
};
PLAZA_HASHABLE(BrevaneCloudProjectSummary)

// One video in a list, identified by id.
struct BrevaneCloudVideo {
    QString id;
    QString title;
    std::optional<QString> model;
    std::optional<QString> label;
    std::optional<qint64> durationSeconds;  // length in seconds
    std::optional<QString> aspectRatio;
    std::optional<QString> mimeType;        // the video file's media type
    std::optional<qint64> bytes;            // the file's size in bytes
    std::optional<QString> createdAt;
    std::optional<QString> completedAt;
    PLAZA_FIELDS(BrevaneCloudVideo, id, title, model, label, durationSeconds, aspectRatio, mimeType, bytes, createdAt,
                 completedAt)
    bool operator==(const BrevaneCloudVideo&) const = default;
};
PLAZA_HASHABLE(BrevaneCloudVideo)

PLAZA_EXTERN_DECODERS(PlazaBrevaneHandoff, BrevaneCloudMember, BrevaneCloudSession, BrevaneCloudProjectSummary, BrevaneCloudVideo)
