#pragma once

class qzcontactlist;
class qzcontactsolver;

// Contacts between the contact records of two different models, offered once a frame by the simulator's compute
// step before the physics step. Only spheres meet spheres and meshes; capsules and mesh pairs take no part. The
// contacts carry the overlap (positive depth) and a normal from the record's body towards the other body, so
// that minus depth times normal pushes each body off the other. Compute thread, never during the physics step.

// Chooses a free partner list of each record (cleared even when nothing results), rejects the pair by the
// bounding spheres (touching passes), tests the shapes by their kinds and, when they touch, counts the partner,
// registers both lists as active and links each list to the other record. A record with three partners
// already takes no more this frame.
void qzcollision_PairHulls(qzcontactsolver* a, qzcontactsolver* b);

// The mesh record's triangles against the sphere record's sphere (strict: touching is no contact). Contacts go to
// both lists; true when the sphere's list holds contacts.
bool qzcontactsolver_CollideMeshSphere(const qzcontactsolver& mesh, qzcontactlist& meshList,
                                       const qzcontactsolver& sphere, qzcontactlist& sphereList);

// Two sphere records, one contact in each list at the midpoint of the centres; coinciding centres take the
// normal (0, 0, 1) for a. False when the centres are the sum of the radii apart or farther.
bool qzcontactsolver_CollideSpheres(const qzcontactsolver& a, qzcontactlist& listA, const qzcontactsolver& b,
                                    qzcontactlist& listB);
