/*
 * Gives the shared connection class the Word class name and host type.
 */
#include "KZMWordTickmarksToolbar.h"

#include "modSharedCode.h"

KZMWordTickmarksToolbar::KZMWordTickmarksToolbar()
    : TickmarkConnection("KZMWordTickmarksToolbar", modSharedCode::kHostWord) {}
