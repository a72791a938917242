// Review of client posts.
#pragma once

#include "api/plaza_api.h"
#include "records/common.h"
#include "records/support.h"

QCoro::Task<PlazaPostsFeed> postsFeed(PlazaAPI& api);
// Records that the user has read the post.
QCoro::Task<void> markPostRead(PlazaAPI& api, PlazaReviewPost post);
// Approves the post (approve true) or sends it back; the note goes with either.
QCoro::Task<PlazaPostDecision> decidePost(PlazaAPI& api, PlazaReviewPost post, bool approve, QString note);
