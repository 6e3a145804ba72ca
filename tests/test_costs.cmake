# How long the slow tests take, in seconds on the 2-core machine: in the normal tree, then in the
# sanitizer tree. CTest starts the most costly tests first. A clean clone has no timing history,
# and without these figures CTest starts the tests in the order they were declared, which can leave
# the longest (the end-to-end tests, about 50 s) for last while the other core idles. Only the
# order depends on them: a wrong figure costs time, never a result.
set(VARNELO_TEST_COSTS
    ward_e2e_test             47 49
    ward_station_e2e_test     39 40
    care_strip_test            6 40
    device_emulator_e2e_test  22 29
    atspi_e2e_test            19 22
    care_turning_e2e_test     18 19
    package_install           16 18
    live_theme_test            8 18
    varnelo_app_e2e_test       5 16
    sessions_window_test       4 12
    replay_session_test        1 11
    controller_soak_test       9 10
    replay_screen_test         2 9
    widget_contrast_test       2 7
    dashboard_screen_test      2 7
    bedside_states_test        3 7
    settings_link_test         1 6
    recording_store_test       4 5
    recording_crash_test       5 5
    care_strip_fit_test        2 5
    app_window_test            2 5
    ward_load_test             3 4
    station_window_test        1 4
    announcements_test         1 4
    accessibility_test         1 4
    replay_controller_test     0 3
)

# Gives the test `name` (declared in the calling directory) its figure for this tree, if it has one.
function(varnelo_test_cost name)
    list(FIND VARNELO_TEST_COSTS ${name} index)
    if(index LESS 0)
        return()
    endif()
    if(VARNELO_SANITIZE)
        math(EXPR index "${index} + 2")
    else()
        math(EXPR index "${index} + 1")
    endif()
    list(GET VARNELO_TEST_COSTS ${index} cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
endfunction()
