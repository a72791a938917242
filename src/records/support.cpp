/*
 * Expands PLAZA_DECODERS for the 23 record types of support.h, in the same order as that header's
 * PLAZA_EXTERN_DECODERS list; a type added to one belongs in both.
 */
#include "records/support.h"

PLAZA_DECODERS(PlazaSupportMe, PlazaSupportPulse, PlazaSupportTask, PlazaSupportPost, PlazaSupportClient, PlazaSupportViewFilters, PlazaSupportViewConfig, PlazaSupportSavedView, PlazaSupportRecurring, PlazaSupportBoard, PlazaSupportTimer, PlazaSupportTime, PlazaSupportFile, PlazaSupportComment, PlazaSupportTaskDetail, PlazaSupportClientInfo, PlazaSupportClientTask, PlazaSupportRequest, PlazaSupportActivity, PlazaSupportLogin, PlazaSupportClientDetail, PlazaReviewPost, PlazaPostsFeed)
