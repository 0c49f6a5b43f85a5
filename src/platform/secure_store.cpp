/*
 * Keeps secrets by key behind two interchangeable stores, one that runs QKeychain jobs and one
 * that holds its values in memory. A keychain call builds a job, hands it to runJob, and looks at
 * its error once it has finished. In both stores reading a missing key gives nothing and removing
 * one succeeds, while other failures are thrown as SecureStoreError.
 */
#include "platform/secure_store.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>

#include <memory>

namespace orvex {

namespace {

// The awaiting coroutine can resume from within the job's own finished signal, so deleting the job
// directly could destroy it while it is still emitting.
struct JobDeleter {
  void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobT>
QCoro::Task<std::unique_ptr<JobT, JobDeleter>> runJob(std::unique_ptr<JobT, JobDeleter> job) {
  // QKeychain jobs delete themselves after finishing by default. With that off, the unique_ptr is
  // the sole owner and the result can still be read.
  job->setAutoDelete(false);
  job->start();
  co_await qCoro(job.get(), &QKeychain::Job::finished);
  co_return job;
}

[[noreturn]] void raise(const char* what, const QKeychain::Job& job) {
  throw SecureStoreError(std::string("Secure storage ") + what + " failed: " + job.errorString().toStdString());
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  auto job = std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter>(new QKeychain::ReadPasswordJob(_service));
  job->setKey(key);
  job = co_await runJob(std::move(job));
  // Tested before the general error check, because a missing entry is an answer and not a failure.
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) raise("read", *job);
  co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
  auto job = std::unique_ptr<QKeychain::WritePasswordJob, JobDeleter>(new QKeychain::WritePasswordJob(_service));
  job->setKey(key);
  job->setTextData(value);
  job = co_await runJob(std::move(job));
  if (job->error() != QKeychain::NoError) raise("write", *job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
  auto job = std::unique_ptr<QKeychain::DeletePasswordJob, JobDeleter>(new QKeychain::DeletePasswordJob(_service));
  job->setKey(key);
  job = co_await runJob(std::move(job));
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) raise("delete", *job);
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
  // Comes before the lookup, so a failing store throws for a missing key too.
  if (failAll) throw SecureStoreError("Secure storage read failed: store locked");
  const auto it = values.constFind(key);
  if (it == values.cend()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value) {
  if (failAll) throw SecureStoreError("Secure storage write failed: store locked");
  values.insert(key, value);
  co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key) {
  if (failAll) throw SecureStoreError("Secure storage delete failed: store locked");
  values.remove(key);
  co_return;
}

}  // namespace orvex
