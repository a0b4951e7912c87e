/*
 * Creates, locks and destroys a recursive POSIX mutex; each Lock that succeeds needs its own
 * Unlock.
 */
#include "runtime/platform/mutex.h"

void Mutex::Init(const char*) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  // Destroying the attributes does not affect the initialised mutex.
  pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() { pthread_mutex_destroy(&m_mutex); }

bool Mutex::Lock() { return pthread_mutex_lock(&m_mutex) == 0; }

void Mutex::Unlock() { pthread_mutex_unlock(&m_mutex); }
