# The fuzz targets, one per reader of outside input, for both builds: the main one (which makes each
# <name>_replay and runs it over the seeds) and the libFuzzer project in this folder.
# name:source:corpus:library the replay links
set(SKIDLINE_FUZZ_TARGETS
    json_reader_fuzz:JsonReaderFuzz:json:skid_core
    bucket_decoder_fuzz:BucketDecoderFuzz:bucket:skid_core
    cache_file_fuzz:CacheFileFuzz:cache:skid_services
    track_file_fuzz:TrackFileFuzz:track:skid_game
    settings_document_fuzz:SettingsDocumentFuzz:settings:skid_services
    localisation_file_fuzz:LocalisationFileFuzz:localisation:skid_services
    server_answer_fuzz:ServerAnswerFuzz:answer:skid_services
    analytics_page_fuzz:AnalyticsPageFuzz:analytics:skid_services
    backend_request_fuzz:BackendRequestFuzz:backend:skid_backend
    preference_store_fuzz:PreferenceStoreFuzz:preferences:skid_platform
    saved_number_fuzz:SavedNumberFuzz:number:skid_core)
