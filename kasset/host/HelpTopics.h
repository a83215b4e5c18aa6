// Help topics of the plugin's help files. Every topic the plugin names is one of these; the
// help files of every language hold each of them.
#pragma once

namespace kasset::help {

inline constexpr const char* kContents = "Contents";
inline constexpr const char* kException = "Exception";
inline constexpr const char* kAuthor = "Author";
inline constexpr const char* kConfigurationGeneral = "ConfigurationGeneral";
inline constexpr const char* kConfigurationRequestLocal = "ConfigurationRequestLocal";
inline constexpr const char* kConfigurationRequestRemote = "ConfigurationRequestRemote";
inline constexpr const char* kProblemsWithF5 = "ProblemsWithF5";
inline constexpr const char* kCantViewFile = "CantViewFile";
inline constexpr const char* kDelayed = "Delayed";
inline constexpr const char* kCancelRequest = "CancelRequest";
inline constexpr const char* kPlaceRequest = "PlaceRequest";
inline constexpr const char* kRequestProblems = "RequestProblems";
inline constexpr const char* kStartAVProblem = "StartAVProblem";
inline constexpr const char* kAVOK = "AVOK";
inline constexpr const char* kAVError = "AVError";
inline constexpr const char* kCloseQuery = "CloseQuery";

inline constexpr const char* kAll[] = {
    kContents, kException, kAuthor, kConfigurationGeneral, kConfigurationRequestLocal,
    kConfigurationRequestRemote, kProblemsWithF5, kCantViewFile, kDelayed, kCancelRequest,
    kPlaceRequest, kRequestProblems, kStartAVProblem, kAVOK, kAVError, kCloseQuery,
};

}  // namespace kasset::help
