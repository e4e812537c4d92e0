/*
 * Exports the engine's symbols while building it, and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(QV_ENGINE_BUILD)
#define QV_ENGINE_API Q_DECL_EXPORT
#else
#define QV_ENGINE_API Q_DECL_IMPORT
#endif
