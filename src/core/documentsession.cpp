/*
 * Passes an open on to the document, then resets the selection before emitting opened(), so
 * connected slots already read offset 0.
 */
#include "documentsession.h"

DocumentSession::DocumentSession(QObject* parent) : QObject(parent) {}

DocumentSession::~DocumentSession() = default;

FileResult DocumentSession::open(const QString& path, MissingFile missing)
{
    FileResult result = document_.open(path, missing);
    if (result.status == FileResult::Status::Failed)
        return result;
    selection_.setOffset(0);
    if (result.ok())
        emit opened();
    return result;
}
