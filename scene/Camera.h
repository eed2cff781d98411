#pragma once

// Both halves of the view: the perspective (opening angle, aspect, near, far) and
// the viewing transform (eye position, aim point, up vector). Setters only store
// values; GL changes at the next Apply call.
//
// The opening angle is held in radians and handed to gluPerspective as it is,
// which reads it as degrees: 0.8726646259971648 "radians" is a 0.87 degree field
// of view, and that narrow view is what frames the scenes from 5400 units away.
class Camera {
public:
    Camera(double angleOuvertureY, double aspect, double zNear, double zFar, double positionX,
           double positionY, double positionZ, double pointDeViseeX, double pointDeViseeY,
           double pointDeViseeZ, double vecteurVerticalX, double vecteurVerticalY,
           double vecteurVerticalZ);

    void SetProjection(double angleOuvertureY, double aspect, double zNear, double zFar);
    void UpdateAspect(double aspect);
    void LookAt(const double* position, const double* pointDeVisee, const double* vecteurVertical);

    // Selects the projection matrix and replaces it with the perspective.
    void ApplyPerspectiveProjection() const;
    // Multiplies the current matrix by the viewing transform; selects nothing.
    void ApplyCameraCoordinates() const;
    static void ClearModelView();
    static void ClearProjection();

    void SetpositionX(double x) { mPosition[0] = x; }
    void SetpositionY(double y) { mPosition[1] = y; }
    void SetpositionZ(double z) { mPosition[2] = z; }
    void SetpointDeViseX(double x) { mPointDeVisee[0] = x; }
    void SetpointDeViseY(double y) { mPointDeVisee[1] = y; }
    void SetpointDeViseZ(double z) { mPointDeVisee[2] = z; }
    void SetMAngleOuvertureY(double angle) { mAngleOuvertureY = angle; }
    void SetMAspect(double aspect) { mAspect = aspect; }

    const double* getMPosition() const { return mPosition; }
    const double* getMPointDeVisee() const { return mPointDeVisee; }
    const double* getMVecteurVertical() const { return mVecteurVertical; }
    double getMAngleOuvertureY() const { return mAngleOuvertureY; }

private:
    double mAngleOuvertureY;
    double mAspect;
    double mZNear;
    double mZFar;
    double mPosition[3];
    double mPointDeVisee[3];
    double mVecteurVertical[3];
};
