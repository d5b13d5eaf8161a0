/*
 * Counts the samples that pass between Begin and End and hands the count out once: a successful
 * poll puts the object back to idle, so later polls report not_ended until the next Begin and End.
 */
#include "renderer/opengl/qzrenderer_opengl_query.h"

#include "renderer/opengl/qzwinogl_functions.h"

qzrenderer_opengl_query::qzrenderer_opengl_query()
{
    qzgl().glGenQueries(1, &query);
}

qzrenderer_opengl_query::~qzrenderer_opengl_query()
{
    if (query != 0)
    {
        qzgl().glDeleteQueries(1, &query);
    }
}

void qzrenderer_opengl_query::Begin()
{
    if (state != kIdle)
    {
        return;
    }
    state = kCounting;
    polls = 0;
    qzgl().glBeginQuery(GL_SAMPLES_PASSED, query);
}

void qzrenderer_opengl_query::End()
{
    if (state != kCounting)
    {
        return;
    }
    state = kWaiting;
    qzgl().glEndQuery(GL_SAMPLES_PASSED);
}

qzrenderer_query::poll qzrenderer_opengl_query::PollResult(uint64_t& samples)
{
    samples = 0;
    if (state != kWaiting)
    {
        return poll::not_ended;
    }
    if (++polls <= kQuietPolls)
    {
        return poll::not_yet;
    }
    GLuint available = 0;
    // Reading GL_QUERY_RESULT before it is available makes the driver wait for the GPU, so
    // availability is asked first.
    qzgl().glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available == 0)
    {
        return poll::not_yet;
    }
    GLuint64 result = 0;
    qzgl().glGetQueryObjectui64v(query, GL_QUERY_RESULT, &result);
    samples = result;
    state = kIdle;
    polls = 0;
    return poll::ready;
}
